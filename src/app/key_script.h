// Scripted runs: the whole program, start-up included, run on a key script
// instead of a terminal, ending as the quit command does when the keys run
// out. Waits (delays, tones) take no time.
#pragma once

#include <csignal>

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "screen/headless_console.h"
#include "screen/key_codes.h"
#include "screen/text_screen.h"

struct Session;

// The console of a scripted run: a headless one whose keys are typed when
// the program waits for one, never while it works. So a command that looks
// at the keyboard as it goes (a search stops on any key) does not see the
// script's later keys; a wait that polls the keyboard between pauses (the
// finished graph) sees the next key after its first pause, and when the
// script has run out there, the run ends as it does at any other wait.
//
// It also keeps the screen as it was last shown (at the last wait for a key
// or the last delay), the screen a user would have been looking at when the
// run ended. There is no terminal to hand to a child process, so a program
// (the shell) cannot be started.
class ScriptConsole : public HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;

    void present(const TextScreen& screen) override;
    KeyCode readKey() override;
    // 0 until the program has polled, paused and polled again since it last
    // read a key; throws KeyScriptExhausted when it then finds no key left.
    KeyCode peekKey() override;
    void delay(int milliseconds) override;
    int runProgram(const char* path) override;

    const TextScreen& shownScreen() const { return shown_; }

    // A flag a signal handler sets (SIGTERM, SIGHUP, SIGINT): while it is
    // set, every look at the keyboard runs the termination handler first, as
    // the terminal console does.
    void watchTermination(const volatile std::sig_atomic_t* flag) { termination_ = flag; }

private:
    void endIfAsked();
    const volatile std::sig_atomic_t* termination_ = nullptr;
    TextScreen shown_ = blankScreen();
    static TextScreen blankScreen();
    bool polled_ = false;   // the keyboard was looked at since the last key read
    bool waiting_ = false;  // ... and the program paused after looking
};

// Turns a key script into keys. The script is the key notation of the tests
// ("ab<BS><F10><C-k>a<A-s><Enter>"); line ends (LF, CR) are dropped, so a
// script may be spread over lines; characters beyond ASCII, in UTF-8, are the
// keys a UTF-8 terminal gives for them ("Müller", "5 €"). Returns
// false with `error` naming the problem ("unknown key <Foo>") when a key name
// does not exist or the text is not UTF-8.
bool parseKeyScript(std::string_view script, std::vector<KeyCode>& keys, std::string& error);

// The longest key script read: 16 MiB.
inline constexpr std::size_t keyScriptLimit = std::size_t{16} << 20;

// The text of a key script file; "-" reads standard input (`input`). False
// with `error` set when the file cannot be read, is not a regular file (a
// directory, a device, a FIFO) or standard input, or is longer than
// keyScriptLimit; no more than keyScriptLimit and one byte is ever read.
bool readKeyScriptFile(const std::string& path, std::istream& input, std::string& text, std::string& error);

// Runs the program as runStartup does on a session whose console is a
// headless one holding the script's keys. When the keys run out while the
// program waits for one, every table is closed (headers of changed tables
// rewritten) and the run ends: in the editor's command loop, or at a box that
// any key closes, with the status the program keeps for where it stood (0 in
// the editor, the error's status at an error box that ends start-up); at a
// question or a prompt (anything that announced a KeyWait: Yes/No questions,
// line editors, the file list, forms) with ExitStatus::keysRanOut and
// "tabulon: the keys ran out at: <the question>" on standard error. A table
// that could not be closed cleanly makes it ExitStatus::closeFailed, with the
// error on standard error. Returns the exit status.
[[nodiscard]] ExitStatus runScriptedStartup(Session& session, const std::vector<std::string>& arguments,
                                         const StartupEnvironment& environment = {});

// Prints "tabulon: Error writing the database file" on standard error when a
// table of the session could not be closed cleanly.
void reportFailedClose(const Session& session);

// The screen as UTF-8 text: 25 lines, each the row's characters as code page
// 437 shows them, blanks at the end of a row left out.
std::string screenText(const TextScreen& screen);
