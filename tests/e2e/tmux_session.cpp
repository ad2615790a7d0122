/*
 * Runs a program under a private tmux server for end-to-end tests and reads its terminal back.
 * Every tmux call goes through runTmux, which spawns tmux directly with the test's environment,
 * minus TMUX and TMUX_PANE, and collects its standard output. The tmux member puts this session's
 * socket name in front of each command. The constructor writes a config file and builds a /bin/sh
 * command that prints a start marker, runs the program with its environment and writes its exit
 * status to a status file; it then starts a detached session named main. The wait methods poll the
 * screen, cursor or status file every 20 ms until a deadline, and the destructor kills the server
 * and removes the socket, config and status files.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// The process environment, copied into every spawned tmux apart from the two variables filtered
// out below.
extern char** environ;

namespace {

// Result of one tmux run. status stays -1 when the pipe or the spawn fails or when tmux did not
// exit normally; output holds what tmux printed on standard output.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs tmux without a shell; its standard output, errors dropped.
Outcome runTmux(const std::vector<std::string>& args) {
    Outcome outcome;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 onto its standard
    // output, so the read loop ends once the child side is closed.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null so tmux cannot read the test's terminal, and standard
    // error is thrown away.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // With TMUX and TMUX_PANE gone, a test started from inside tmux does not look like a
        // nested tmux call.
        if (std::strncmp(*entry, "TMUX=", 5) != 0 && std::strncmp(*entry, "TMUX_PANE=", 10) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    // envp and argv point into the strings of environment and argvStrings, which must stay alive
    // until the spawn returns.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // argv[0] is tmux and the caller's arguments follow one word each; no shell splits them, so
    // blanks and quotes pass unchanged.
    std::vector<std::string> argvStrings = {"tmux"};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never return 0 and the
    // loop would hang.
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        // Reads until end of file, tries again on EINTR and stops on any other error, keeping what
        // was read so far.
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            outcome.output.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        // Waits for tmux to end, and tries again only when a signal interrupts the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A tmux ended by a signal reports -1, the same as a failed spawn.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return outcome;
}

// Quotes text as one /bin/sh word: each single quote inside becomes '\'' (close, escaped quote,
// reopen), so a'b becomes 'a'\''b'.
std::string shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The program path set at build time through TABULON_BINARY, otherwise the bare name tabulon,
// which env looks up on PATH.
std::string defaultProgram() {
#ifdef TABULON_BINARY
    return TABULON_BINARY;
#else
    return "tabulon";
#endif
}

}  // namespace

bool TmuxSession::available() {
    // tmux -V runs once per process, and the static keeps its answer for every later call.
    static const bool found = runTmux({"-V"}).status == 0;
    return found;
}

TmuxSession::TmuxSession(TmuxOptions options) {
    // Numbers the sessions of one process; it is atomic, so constructors running at the same time
    // still get different numbers.
    static std::atomic<int> counter{0};
    // Process ids come round again soon (pid_max may be 32768), and a test
    // process that was killed leaves its files behind: a random part keeps a
    // session from taking another's socket or exit status.
    static const unsigned salt = std::random_device{}();
    // Nine characters: eight hex digits and the terminating null.
    char saltText[9];
    std::snprintf(saltText, sizeof saltText, "%08x", salt);
    // For example, pid 4242, salt 1a2b3c4d and the third session of the process give
    // tabulon-test-4242-1a2b3c4d-2.
    socket_ = "tabulon-test-" + std::to_string(getpid()) + "-" + saltText + "-" + std::to_string(counter++);
    configFile_ = (std::filesystem::temp_directory_path() / (socket_ + ".conf")).string();
    statusFile_ = (std::filesystem::temp_directory_path() / (socket_ + ".status")).string();
    std::error_code ignored;
    std::filesystem::remove(statusFile_, ignored);  // only this session's program may write it
    {
        std::ofstream config(configFile_);
        // status off leaves every row to the pane, and remain-on-exit keeps the pane if its
        // command ends. The command runs under /bin/sh, and the terminal type comes from the
        // options, quoted.
        config << "set -g status off\n"
               << "set -g remain-on-exit on\n"
               << "set -g default-shell /bin/sh\n"
               << "set -g default-terminal " << shellQuote(options.term) << "\n"
               << "set -g extended-keys on\n";
    }
    const std::string program = options.program.empty() ? defaultProgram() : options.program;
    const std::string directory = options.workingDirectory.empty() ? std::filesystem::current_path().string() : options.workingDirectory;
    bool haveLang = false;
    std::string environment = "TERM=" + shellQuote(options.term);
    for (const auto& [name, value] : options.env) {
        // A LANG given by the caller replaces the C.UTF-8 default. Each pair is quoted as one
        // word, so a value such as "two words" reaches the program whole.
        if (name == "LANG") haveLang = true;
        environment += " " + shellQuote(name + "=" + value);
    }
    if (!haveLang) environment += " LANG=C.UTF-8";
    // The program starts only if cd succeeds, because of the &&. env sets TERM, LANG and the extra
    // variables for the program alone, not for the shell around it.
    std::string command = "cd " + shellQuote(directory) + " && printf '[session start]\\n' && env " + environment + " " + shellQuote(program);
    for (const std::string& arg : options.args) command += " " + shellQuote(arg);
    // The shell stays, so that tmux leaves the screen alone; the status goes to a file.
    command += "; printf '%d\\n' $? > " + shellQuote(statusFile_) + "; exec sleep infinity";
    // -u makes tmux use UTF-8, -L picks the private server, -f loads the config, and -d starts the
    // session detached at the requested size. The whole command is one argument, which tmux runs
    // with the default shell.
    const Outcome outcome = runTmux({"-u", "-L", socket_, "-f", configFile_, "new-session", "-d", "-s", "main", "-x",
                                     std::to_string(options.columns), "-y", std::to_string(options.rows), command});
    // started_ only records whether new-session exited with 0.
    started_ = outcome.status == 0;
    if (started_) {
        // The socket path is kept so that the destructor can remove the socket file;
        // display-message ends it with a newline, which is trimmed below.
        socketPath_ = tmux({"display-message", "-p", "#{socket_path}"});
        while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
}

TmuxSession::~TmuxSession() {
    // Runs even when the start failed; killing the server ends the program and the shell's sleep.
    runTmux({"-L", socket_, "kill-server"});
    std::error_code ignored;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);  // tmux leaves it behind
    std::filesystem::remove(configFile_, ignored);
    std::filesystem::remove(statusFile_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) const {
    // Every command names this session's socket, so no call reaches another tmux server. The exit
    // status is dropped and only standard output comes back.
    std::vector<std::string> full = {"-u", "-L", socket_};
    full.insert(full.end(), args.begin(), args.end());
    return runTmux(full).output;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    // Each element goes to tmux as its own argument, so it is read as a key name or as a run of
    // characters.
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

// -l sends the text literally, so "Enter" arrives as five letters rather than as the Enter key.
void TmuxSession::sendText(std::string_view text) { tmux({"send-keys", "-t", "main", "-l", std::string(text)}); }

void TmuxSession::sendBytes(std::string_view bytes) {
    // -H reads each later argument as one hex byte; for example "\x1b[" becomes the two arguments
    // 1b and 5b.
    std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
    for (const char c : bytes) {
        char hex[4];
        // The cast to unsigned char makes bytes above 0x7f print as two hex digits instead of a
        // sign-extended value.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        args.emplace_back(hex);
    }
    tmux(args);
}

std::vector<std::string> TmuxSession::screen() const {
    std::vector<std::string> lines;
    // capture-pane -p prints the visible rows of the pane, one line each.
    std::istringstream text(tmux({"capture-pane", "-p", "-t", "main"}));
    std::string line;
    // Trailing blanks are cut from every row so that comparisons do not depend on the terminal
    // width.
    while (std::getline(text, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TmuxSession::screenText() const {
    std::string text;
    // Every line gets a newline, the last one too: rows "a" and "b" give "a\nb\n".
    for (const std::string& line : screen()) text += line + "\n";
    return text;
}

// -e keeps colours and attributes as escape sequences; unlike screen(), trailing blanks are not
// removed.
std::string TmuxSession::screenWithAttributes() const { return tmux({"capture-pane", "-p", "-e", "-t", "main"}); }

TmuxSession::Cursor TmuxSession::cursor() const {
    // A single display-message returns row, column and visibility flag separated by blanks; a flag
    // of 0 means the cursor is hidden.
    std::istringstream values(tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x} #{cursor_flag}"}));
    Cursor cursor{-1, -1, false};
    int flag = 0;
    values >> cursor.row >> cursor.column >> flag;
    cursor.visible = flag != 0;
    return cursor;
}

// Same as waitForCount with a count of one.
bool TmuxSession::waitFor(std::string_view text, Timeout timeout) { return waitForCount(text, 1, timeout); }

bool TmuxSession::waitForCount(std::string_view text, int times, Timeout timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string screen = screenText();
        int found = 0;
        // Counts matches that do not overlap, moving past each match and stopping once times is
        // reached. A screen holding "tick tick" gives 2 for "tick", so times 3 waits until the
        // deadline; a times of zero or less succeeds at once.
        for (std::size_t at = screen.find(text); at != std::string::npos && found < times; at = screen.find(text, at + text.size())) ++found;
        if (found >= times) return true;
        // The screen is checked at least once before the deadline is looked at, so even a zero
        // timeout gives one look.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForGone(std::string_view text, Timeout timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Polls like waitForCount and succeeds on the first capture that lacks the text.
        if (screenText().find(text) == std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForStable(Timeout quiet, Timeout timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each snapshot joins the attribute capture with the cursor's row, column and visibility, so a
    // cursor that moves or blinks on or off counts as a change.
    auto shownSince = std::chrono::steady_clock::now();
    const auto shown = [this] {
        const Cursor at = cursor();
        return screenWithAttributes() + "|" + std::to_string(at.row) + "," + std::to_string(at.column) +
               (at.visible ? "+" : "-");
    };
    std::string last = shown();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        std::string current = shown();
        // A change starts the quiet interval again. With quiet at 300 ms and a poll every 20 ms,
        // about fifteen equal snapshots in a row are needed after the last change.
        if (current != last) {
            last = std::move(current);
            shownSince = now;
        } else if (now - shownSince >= quiet) {
            return true;
        }
        // The deadline is checked after the quiet test, so a screen that settles just as time runs
        // out still counts as stable.
        if (now >= deadline) return false;
    }
}

std::optional<int> TmuxSession::waitForExit(Timeout timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The shell writes the status file after the program ends, and it is opened again on each
        // poll. While the file is missing or holds no number yet, the result is no status; a
        // program killed by SIGTERM gives the shell's 128 + 15 = 143.
        std::ifstream file(statusFile_);
        int status = -1;
        if (file >> status) return status;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int TmuxSession::programPid() const {
    // pane_pid is the shell tmux started for the pane; atoi gives 0 for empty output, which is
    // refused below.
    const int shell = std::atoi(tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}).c_str());
    if (shell <= 0) return -1;
    std::error_code error;
    // Looks in /proc for a process whose parent is the pane's shell. env execs the program, so the
    // program keeps env's pid. The error_code makes a missing /proc end the loop and give -1
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only entries whose names are all digits are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command name may hold blanks and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // What follows the last ")" starts with the state and then the parent pid: "1234 (my prog)
        // S 1200 ..." gives state S and parent 1200.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        // The first match in directory order is returned, and that order is unspecified.
        if (parent == shell) return std::stoi(name);
    }
    return -1;
}

void TmuxSession::resize(int columns, int rows) {
    // Changes the window size; the pane and the program see the new size.
    tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}
