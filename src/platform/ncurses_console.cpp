#include "platform/ncurses_console.h"

// Real functions only: curses' function-like macros (move, erase, clear, ...)
// would capture the standard library's names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/cell_glyph.h"
#include "platform/terminal_check.h"
#include "table/file_io.h"

namespace {

NcursesConsole* liveConsole = nullptr;

// The terminal is gone and nobody ended the program: it ends as a hang-up
// ends a program that does not catch it.
void endAsHungUp() {
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
}

constexpr const char* kModifiedKeysOn = "\x1b[>4;2m";
constexpr const char* kModifiedKeysOff = "\x1b[>4m";

// A crash must not leave the user's shell with a terminal in raw mode, on the
// alternate screen, sending Ctrl keys as escape sequences: the fatal signals
// first put back what can be put back with async-signal-safe calls, then go
// on to their previous handling.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousFatalActions[std::size(kFatalSignals)];
char crashSequence[512];
std::size_t crashSequenceLength = 0;
termios shellModes{};
bool haveShellModes = false;

extern "C" void onFatalSignal(int signal) {
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, crashSequence, crashSequenceLength);
    if (haveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal) sigaction(signal, &previousFatalActions[i], nullptr);
    }
    raise(signal);
}

void installCrashRestore(const std::string& sequence) {
    crashSequenceLength = std::min(sequence.size(), sizeof crashSequence);
    std::memcpy(crashSequence, sequence.data(), crashSequenceLength);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &previousFatalActions[i]);
}

void removeCrashRestore() {
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &previousFatalActions[i], nullptr);
}

// PC colour numbers to curses ones: curses has red at 1 and blue at 4.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Two tones closer together than this are one beep, and ring the bell once.
constexpr std::chrono::milliseconds kBeepGap{50};

// A terminfo string, its delays ($<5>) left out since we write it ourselves.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string text = value;
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end - at + 1);
    }
    return text;
}

bool noColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

// xterm's modifyOtherKeys is asked for on every terminal but the consoles,
// which would take the request for something else.
bool mayAskForModifiedKeys() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return false;
    for (const char* prefix : {"linux", "vt", "cons", "sun", "pcansi", "ansi", "cygwin", "mach", "hurd", "dumb"}) {
        if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return false;
    }
    return true;
}

// Sequences of our own go straight to the terminal: curses keeps its screen
// output in a buffer of its own, emptied by every doupdate().
void sendToTerminal(const char* bytes) { writeAll(STDOUT_FILENO, bytes, std::strlen(bytes)); }

// F10, q, Esc and Ctrl-C at the size notice end the program as the session
// signals do; other keys are dropped.
bool isNoticeQuitKey(KeyCode key) {
    const unsigned character = key & 0xFF;
    return key == Key::F10 || key == Key::Esc || key == ctrlKey('C') || character == 'q' || character == 'Q';
}

void sleepFor(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

void restoreTerminalAtExit() {
    if (liveConsole) liveConsole->shutdown();
}

MonochromeRendition monochromeRendition(std::uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int hue = foreground & 7;
    const int background = (attribute >> 4) & 0x07;
    MonochromeRendition r;
    if (hue == 0 && background == 0) {
        r.hidden = true;
        return r;
    }
    // Backgrounds in three shades: dark (black, blue), middle (red, magenta)
    // and light (green, cyan, brown, light grey).
    const bool lightBackground = background == 2 || background == 3 || background == 6 || background == 7;
    const bool middleBackground = background == 4 || background == 5;
    r.reverse = lightBackground || (background != 0 && hue == 0);
    r.underline = !r.reverse && (middleBackground || hue != 7);
    r.bold = (foreground & 8) != 0;
    r.blink = (attribute & 0x80) != 0;
    return r;
}

NcursesConsole::NcursesConsole() : input_(STDIN_FILENO) {
    if (liveConsole != nullptr) return;
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    haveShellModes = tcgetattr(STDIN_FILENO, &shellModes) == 0;
    // Our handlers go in first; curses then leaves these signals alone.
    installSessionSignals();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        restoreSessionSignals();
        return;
    }
    screen_ = screen;
    set_term(screen);
    active_ = true;
    liveConsole = this;

    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // we read the keyboard ourselves; curses must not stop drawing for it
    keypad(stdscr, TRUE);
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Raw input all the way: Ctrl-S/Ctrl-Q are keys, not flow control; CR and
    // LF arrive as typed; all eight bits.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF);
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        def_prog_mode();
    }

    for (const TerminfoKey& key : terminfoKeys()) {
        const std::string sequence = capability(key.capability);
        if (!sequence.empty()) input_.decoder().addSequence(sequence, key.code);
    }
    cursorStyle_ = capability("Ss");
    cursorReset_ = capability("Se");
    modifyOtherKeys_ = mayAskForModifiedKeys();
    setUpRenditions();
    sendKeyboardModes(true);
    std::string crash = modifyOtherKeys_ ? kModifiedKeysOff : "";
    for (const char* name : {"Se", "rmkx", "sgr0", "cnorm", "rmcup"}) crash += capability(name);
    installCrashRestore(crash);
    placement_ = placeScreen(LINES, COLS);
    last_.blank();
    shown_ = last_;
    repaintAll_ = true;
}

NcursesConsole::~NcursesConsole() { shutdown(); }

void NcursesConsole::shutdown() {
    if (!active_) return;
    lent_ = false;
    lentResize_ = nullptr;
    sendKeyboardModes(false);
    if (!cursorReset_.empty() && cursorState_ != -1) sendToTerminal(cursorReset_.c_str());
    keypad(stdscr, FALSE);
    curs_set(1);
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    removeCrashRestore();
    restoreSessionSignals();
    active_ = false;
    liveConsole = nullptr;
}

void NcursesConsole::sendKeyboardModes(bool on) {
    // modifyOtherKeys level 2: every Ctrl and Alt character key comes as
    // CSI 27;m;c~, Ctrl-M apart from Enter among them (level 1 leaves the keys
    // that have a control character of their own alone, Ctrl-M included).
    if (modifyOtherKeys_) sendToTerminal(on ? kModifiedKeysOn : kModifiedKeysOff);
}

void NcursesConsole::setUpRenditions() {
    bool colour = !noColourWanted() && has_colors();
    if (colour) {
        start_color();
        colour = COLORS >= 8 && COLOR_PAIRS >= 64;
    }
    mode_ = colour ? VideoMode::colourText : VideoMode::monochromeText;
    // 16 colours: bright foregrounds are colours 8-15; with 8, they are bold.
    const bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
    // The pair of a foreground and background. With 8 colours the 64 pairs are
    // often all there is, pair 0 included: it is made light grey on black, and
    // black on black takes that combination's number.
    auto pairOf = [sixteen](int foreground, int background) {
        if (sixteen) return static_cast<short>(1 + background * 16 + foreground);
        const int pair = background * 8 + (foreground & 7);
        return static_cast<short>(pair == 7 ? 0 : pair == 0 ? 7 : pair);
    };
    if (colour) {
        // Pair 0 is the terminal's own colours, which blank the area around
        // a centred screen; with 8 colours it has to be light grey on black.
        if (sixteen) {
            use_default_colors();
        } else {
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        }
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < (sixteen ? 16 : 8); ++foreground) {
                const short pair = pairOf(foreground, background);
                if (pair == 0) continue;
                const short curses = static_cast<short>(kCursesColour[foreground & 7] + (foreground & 8));
                init_pair(pair, curses, kCursesColour[background]);
            }
        }
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        Rendition& r = renditions_[attribute];
        r.attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
        r.pair = 0;
        r.hidden = false;
        if (colour) {
            r.pair = pairOf(foreground, background);
            if (!sixteen && (foreground & 8)) r.attributes |= A_BOLD;
            continue;
        }
        const MonochromeRendition mono = monochromeRendition(static_cast<std::uint8_t>(attribute));
        r.hidden = mono.hidden;
        r.attributes = A_NORMAL;
        if (mono.hidden) continue;
        if (mono.bold) r.attributes |= A_BOLD;
        if (mono.underline) r.attributes |= A_UNDERLINE;
        if (mono.reverse) r.attributes |= A_REVERSE;
        if (mono.blink) r.attributes |= A_BLINK;
    }
}

void NcursesConsole::drawCell(int row, int column, char32_t character, std::uint8_t attribute) {
    const Rendition& r = renditions_[attribute];
    if (r.hidden) character = U' ';
    if (utf8_) {
        const wchar_t text[2] = {terminalCharacter(character), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, static_cast<attr_t>(r.attributes), r.pair, nullptr);
        mvwadd_wch(stdscr, row, column, &cell);  // ERR in the bottom-right corner, drawn all the same
        return;
    }
    const NarrowGlyph narrow = narrowGlyph(character);
    const chtype glyph = narrow.lineDrawing != 0 ? NCURSES_ACS(narrow.lineDrawing) : static_cast<unsigned char>(narrow.ascii);
    mvwaddch(stdscr, row, column, glyph | static_cast<attr_t>(r.attributes) | static_cast<attr_t>(COLOR_PAIR(r.pair)));
}

void NcursesConsole::setCursorState(int state) {
    if (state == cursorState_) return;
    if (state == 0) {
        curs_set(0);
    } else if (!cursorStyle_.empty()) {
        curs_set(1);
        sendToTerminal(tiparm(cursorStyle_.c_str(), state == 2 ? 2 : 4));  // steady block / steady underline
    } else {
        curs_set(state == 2 ? 2 : 1);
    }
    cursorState_ = state;
}

void NcursesConsole::placeCursor() {
    // Off the screen, or on the row a 24-row terminal leaves out: hidden;
    // where curses cannot hide it, it waits in the screen's corner.
    const int row = last_.cursorVisible() ? terminalRowOf(placement_, last_.cursorRow) : -1;
    if (row < 0) {
        wmove(stdscr, terminalRowOf(placement_, TextScreen::rows - 1), placement_.left + TextScreen::columns - 1);
        setCursorState(0);
        return;
    }
    wmove(stdscr, row, placement_.left + last_.cursorColumn);
    setCursorState(last_.cursorStart <= 2 ? 2 : 1);
}

void NcursesConsole::draw() {
    if (!active_ || suspended_ || !placement_.fits || lent_) return;
    for (int row = 0; row < TextScreen::rows; ++row) {
        const int terminalRow = terminalRowOf(placement_, row);
        if (terminalRow < 0) continue;
        for (int column = 0; column < TextScreen::columns; ++column) {
            const char32_t character = last_.character(row, column);
            const std::uint8_t attribute = last_.attribute(row, column);
            if (repaintAll_ || character != shown_.character(row, column) || attribute != shown_.attribute(row, column)) {
                drawCell(terminalRow, placement_.left + column, character, attribute);
            }
        }
    }
    shown_ = last_;
    repaintAll_ = false;
    placeCursor();
    wnoutrefresh(stdscr);
    doupdate();
}

void NcursesConsole::resized() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    placement_ = placeScreen(LINES, COLS);
    // Around a centred screen the terminal is blank in its default colours.
    werase(stdscr);
    clearok(curscr, TRUE);
    repaintAll_ = true;
}

void NcursesConsole::handleEvent(const TerminalInput::Event& event) {
    switch (event.kind) {
        case TerminalInput::Event::resize: resized(); break;
        case TerminalInput::Event::terminate: terminationPending_ = true; break;
        case TerminalInput::Event::closed: inputClosed_ = true; break;
        case TerminalInput::Event::key:
        case TerminalInput::Event::none: break;
    }
}

void NcursesConsole::waitForRoom() {
    while (!placement_.fits && !terminationPending_ && !inputClosed_ && !ending_) {
        char notice[96];
        std::snprintf(notice, sizeof notice, "Please make the terminal at least %dx%d (now %dx%d)", kLeastTerminalColumns,
                      kLeastTerminalRows, COLS, LINES);
        werase(stdscr);
        mvwaddnstr(stdscr, 0, 0, notice, COLS);
        if (LINES > 1) mvwaddnstr(stdscr, 1, 0, "or press q to quit", COLS);
        setCursorState(0);
        wnoutrefresh(stdscr);
        doupdate();
        repaintAll_ = true;
        const TerminalInput::Event event = input_.next(-1);
        if (event.kind == TerminalInput::Event::key) {
            if (isNoticeQuitKey(event.code)) terminationPending_ = true;  // ended at the next key wait
            consoleKey(event.code);
            continue;
        }
        handleEvent(event);
    }
}

void NcursesConsole::present(const TextScreen& screen) {
    last_ = screen;
    if (!active_ || suspended_) return;
    if (takeResizeRequest()) {
        resized();
        if (lent_ && lentResize_) lentResize_();
    }
    if (lent_) return;
    if (!placement_.fits) waitForRoom();
    draw();
}

void NcursesConsole::endIfAsked() {
    if (!terminationPending_ && !inputClosed_) return;
    if (ending_) {
        // Already ending; an ending that waits for a key nobody can type stops here.
        terminationPending_ = false;
        if (!inputClosed_) return;
        shutdown();
        endAsHungUp();
    }
    const bool closed = inputClosed_;
    terminationPending_ = false;
    ending_ = true;  // what the ending draws does not wait for a bigger terminal
    runTerminationHandler();
    ending_ = false;
    if (closed) {
        // No terminal to read from, and nobody ended the program.
        shutdown();
        endAsHungUp();
    }
}

KeyCode NcursesConsole::readKey() {
    for (;;) {
        endIfAsked();
        if (hasPending_) {
            hasPending_ = false;
            return pending_;
        }
        if (!placement_.fits && active_ && !suspended_ && !ending_ && !lent_) {
            waitForRoom();
            draw();
            continue;
        }
        const TerminalInput::Event event = input_.next(-1);
        if (event.kind == TerminalInput::Event::key) {
            if (consoleKey(event.code)) continue;
            return event.code;
        }
        handleEvent(event);
        if (event.kind == TerminalInput::Event::resize) {
            if (lent_) {
                if (lentResize_) lentResize_();
                continue;
            }
            if (!placement_.fits) waitForRoom();
            draw();
        }
    }
}

KeyCode NcursesConsole::peekKey() {
    for (;;) {
        endIfAsked();
        if (hasPending_) return pending_;
        const TerminalInput::Event event = input_.next(0);
        switch (event.kind) {
            case TerminalInput::Event::key:
                if (consoleKey(event.code)) break;
                pending_ = event.code;
                hasPending_ = true;
                return pending_;
            case TerminalInput::Event::none:
                return 0;
            default:
                handleEvent(event);
                if (event.kind == TerminalInput::Event::resize) {
                    if (lent_) {
                        if (lentResize_) lentResize_();
                    } else {
                        draw();  // too small: the next wait says so
                    }
                }
                break;
        }
    }
}

void NcursesConsole::tone(int, int milliseconds) {
    present(videoMemory());
    if (std::chrono::steady_clock::now() - lastToneEnd_ > kBeepGap && active_ && !suspended_) beep();
    sleepFor(milliseconds);
    lastToneEnd_ = std::chrono::steady_clock::now();
}

void NcursesConsole::delay(int milliseconds) {
    present(videoMemory());
    sleepFor(milliseconds);
}

void NcursesConsole::suspend() {
    if (!active_ || suspended_) return;
    // The child gets the whole terminal: a centred screen moves to the
    // top-left corner first, so that the child starts at the left edge.
    if (placement_.top != 0 || placement_.left != 0) {
        placement_.top = placement_.left = 0;
        werase(stdscr);
        repaintAll_ = true;
    }
    // What the program drew for the child (a cleared screen and a line of
    // its own) is on the terminal before the child starts.
    last_ = videoMemory();
    draw();
    // The child starts where the program left the cursor, or at the bottom line.
    if (!last_.cursorVisible()) wmove(stdscr, terminalRowOf(placement_, TextScreen::rows - 1), 0);
    sendKeyboardModes(false);
    if (!cursorReset_.empty() && cursorState_ != -1) sendToTerminal(cursorReset_.c_str());
    keypad(stdscr, FALSE);
    curs_set(1);
    cursorState_ = -1;
    wnoutrefresh(stdscr);
    doupdate();
    def_prog_mode();
    reset_shell_mode();
    suspended_ = true;
}

void NcursesConsole::resume() {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    // The child shares the alternate screen (so it runs below the program's
    // last lines); one that left it on its way out is taken back there.
    const std::string alternateScreen = capability("smcup");
    if (!alternateScreen.empty()) sendToTerminal(alternateScreen.c_str());
    keypad(stdscr, TRUE);
    sendKeyboardModes(true);
    resized();
    if (!placement_.fits) waitForRoom();
    draw();
}

bool NcursesConsole::consoleKey(KeyCode key) {
    if (key != ctrlKey('Z')) return false;
    stopForShell();
    return true;
}

void NcursesConsole::stopForShell() {
    if (!active_ || suspended_) return;
    sendKeyboardModes(false);
    if (!cursorReset_.empty() && cursorState_ != -1) sendToTerminal(cursorReset_.c_str());
    keypad(stdscr, FALSE);
    curs_set(1);
    cursorState_ = -1;
    // Normal screen, cursor and modes, as the shell had them.
    endwin();

    // The default action, whatever curses put there; the whole process group
    // stops, as it would for the terminal's own Ctrl-Z, a print command's
    // process included. A group without job control ignores the stop and
    // the screen simply comes back.
    struct sigaction standard {}, previous {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &previous);
    sigset_t stop, mask;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, &mask);
    kill(0, SIGTSTP);
    // Here again after SIGCONT (fg).
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGTSTP, &previous, nullptr);

    // The next update puts curses' own modes and the alternate screen back;
    // the size may have changed meanwhile, and everything is painted again.
    keypad(stdscr, TRUE);
    sendKeyboardModes(true);
    resized();
    if (lent_) {
        // A picture holds the terminal: no update of the text screen comes
        // to put curses' modes and the alternate screen back, so they are
        // put back here, and the picture is drawn again at once.
        reset_prog_mode();
        const std::string alternateScreen = capability("smcup");
        if (!alternateScreen.empty()) sendToTerminal(alternateScreen.c_str());
        setCursorState(0);
        if (lentResize_) lentResize_();
    } else if (placement_.fits) {
        draw();
    } else {
        // Too small now: the next key wait shows the notice.
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void NcursesConsole::lendScreen(std::function<void()> onResize) {
    if (!active_ || suspended_ || lent_) return;
    draw();
    setCursorState(0);
    wnoutrefresh(stdscr);
    doupdate();
    lent_ = true;
    lentResize_ = std::move(onResize);
}

void NcursesConsole::takeBackScreen() {
    if (!lent_) return;
    lent_ = false;
    lentResize_ = nullptr;
    // Whatever the presenter left on the terminal goes: the next update
    // clears it and draws every cell.
    clearok(curscr, TRUE);
    repaintAll_ = true;
    cursorState_ = -1;
    if (!active_ || suspended_) return;
    if (!placement_.fits) waitForRoom();
    draw();
}

int NcursesConsole::runProgram(const char* path) {
    if (path == nullptr || path[0] == '\0') return -1;
    suspend();
    // Ctrl-C and Ctrl-\ typed in the child are the child's business.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInterrupt {}, oldQuit {};
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    int result = -1;
    int execFailure[2];
    if (pipe2(execFailure, O_CLOEXEC) == 0) {
        const pid_t child = fork();
        if (child == 0) {
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGXFSZ}) {
                sigaction(signal, &standard, nullptr);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            char* const arguments[] = {const_cast<char*>(path), nullptr};
            execvp(path, arguments);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = write(execFailure[1], &error, sizeof error);
            _exit(127);
        }
        close(execFailure[1]);
        if (child > 0) {
            // Closed unread when the exec worked; the errno when it did not.
            int error = 0;
            ssize_t got;
            do {
                got = read(execFailure[0], &error, sizeof error);
            } while (got < 0 && errno == EINTR);
            int status = 0;
            pid_t waited;
            do {
                waited = waitpid(child, &status, 0);
            } while (waited < 0 && errno == EINTR);
            if (got <= 0 && waited == child) {
                if (WIFEXITED(status)) result = WEXITSTATUS(status);
                else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
            }
        }
        close(execFailure[0]);
    }

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    resume();
    return result;
}

std::unique_ptr<NcursesConsole> openTerminalConsole() {
    if (!haveTextTerminal()) return nullptr;
    auto console = std::make_unique<NcursesConsole>();
    if (!console->ok()) return nullptr;
    return console;
}
